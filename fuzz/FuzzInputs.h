// What the fuzz targets and their seed writer agree on.
#pragma once

#include <QByteArray>

namespace canonix::fuzz {

// fuzz_catalogue_file keys every file with this raw 256-bit key, which
// SQLCipher takes as the key itself instead of deriving one from a password
// with 64,000 PBKDF2 rounds.
inline const QByteArray kRawKey =
    QByteArrayLiteral("x'9F3C0A5E7D21B4C68E0F1A2B3C4D5E6F708192A3B4C5D6E7F8091A2B3C4D5E6F'");

// fuzz_catalogue_file: the first byte of an input says what the rest is.
inline constexpr char kFileBytes = 1; // odd: the file's bytes, as they are
inline constexpr char kSqlScript = 0; // even: SQL that fills a new catalogue file

// fuzz_jet: the database password the reader is given. Seeds without a
// database password open with it too.
inline const QByteArray kJetPassword = QByteArrayLiteral("fuzzpw");

} // namespace canonix::fuzz
