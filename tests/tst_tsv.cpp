// The catalogue's tab-separated source format: parsing, refusals and the
// writer's round trip.
#include "store/Tsv.h"

#include <QTemporaryDir>
#include <QTest>

using namespace canonix::store;

namespace {

// Stands for NULL in the expected rows of the tables below.
const QString kNull = QStringLiteral("<NULL>");

QList<QStringList> render(const std::vector<Row>& rows)
{
    QList<QStringList> out;
    for (const Row& row : rows) {
        QStringList cells;
        for (const Cell& cell : row)
            cells << cell.value_or(kNull);
        out << cells;
    }
    return out;
}

} // namespace

class TestTsv : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refuse_data();
    void refuse();
    void missingFile();
    void escapeField_data();
    void escapeField();
    void writeRoundTrip();
};

void TestTsv::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QList<int>>("lines");

    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QTest::newRow("NULL, empty and the text \\N")
        << QByteArray("a\tb\tc\n\\N\t\t\\\\N\n") << abc
        << QList<QStringList>{{kNull, QString(), QStringLiteral("\\N")}} << QList<int>{2};
    QTest::newRow("escapes") << QByteArray("a\nx\\ny\\tz\\\\w\\r\\\\n\n")
                             << QStringList{QStringLiteral("a")}
                             << QList<QStringList>{{QStringLiteral("x\ny\tz\\w\r\\n")}}
                             << QList<int>{2};
    QTest::newRow("byte order mark skipped")
        << QByteArray("\xEF\xBB\xBFid\tname\n1\tx\n")
        << QStringList{QStringLiteral("id"), QStringLiteral("name")}
        << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("x")}} << QList<int>{2};
    QTest::newRow("no newline at the end")
        << QByteArray("a\tb\n1\t2\n3\t4") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
        << QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")},
                              {QStringLiteral("3"), QStringLiteral("4")}}
        << QList<int>{2, 3};
    QTest::newRow("header only") << QByteArray("a\tb\tc\n") << abc << QList<QStringList>{}
                                 << QList<int>{};
    QTest::newRow("empty fields at both ends")
        << QByteArray("a\tb\tc\n\t\\N\t\n") << abc
        << QList<QStringList>{{QString(), kNull, QString()}} << QList<int>{2};
    QTest::newRow("NULL only as a whole field")
        << QByteArray("a\n\\\\N\\\\N\n") << QStringList{QStringLiteral("a")}
        << QList<QStringList>{{QStringLiteral("\\N\\N")}} << QList<int>{2};
    QTest::newRow("chinese and emoji")
        << QByteArray("名\t字\n黄帝内经\t😀🀄\n")
        << QStringList{QStringLiteral("名"), QStringLiteral("字")}
        << QList<QStringList>{{QStringLiteral("黄帝内经"), QStringLiteral("😀🀄")}} << QList<int>{2};
}

void TestTsv::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, header);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QList<int>, lines);

    TsvTable table;
    TsvError error;
    QVERIFY2(parseTsv(bytes, QStringLiteral("in.tsv"), table, error), qPrintable(error.toString()));
    QCOMPARE(table.header, header);
    QCOMPARE(render(table.rows), rows);
    QCOMPARE(QList<int>(table.lineNumbers.begin(), table.lineNumbers.end()), lines);
}

void TestTsv::refuse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");

    QTest::newRow("too few fields") << QByteArray("a\tb\n1\t2\n3\n") << 3
                                    << QStringLiteral("1 fields where the header names 2");
    QTest::newRow("too many fields") << QByteArray("a\tb\n1\t2\t3\n") << 2
                                     << QStringLiteral("3 fields where the header names 2");
    QTest::newRow("unknown escape") << QByteArray("a\tb\n1\t2\n1\tx\\qy\n") << 3
                                    << QStringLiteral("field 2: unknown escape \\q");
    QTest::newRow("backslash N inside a field")
        << QByteArray("a\nx\\N\n") << 2 << QStringLiteral("unknown escape \\N");
    QTest::newRow("backslash at the end")
        << QByteArray("a\nx\\\n") << 2 << QStringLiteral("backslash at the end of a field");
    QTest::newRow("raw carriage return")
        << QByteArray("a\nx\r\n") << 2 << QStringLiteral("raw carriage return");
    QTest::newRow("CRLF header") << QByteArray("a\tb\r\n1\t2\r\n") << 1
                                 << QStringLiteral("raw carriage return");
    QTest::newRow("invalid byte") << QByteArray("a\tb\n1\t2\n1\tx\xFFy\n") << 3
                                  << QStringLiteral("field 2: invalid UTF-8");
    QTest::newRow("truncated sequence")
        << QByteArray("a\tb\n1\t\xE4\xB8\n") << 2 << QStringLiteral("invalid UTF-8");
    QTest::newRow("truncated before an escape")
        << QByteArray("a\n\xE4\xB8\\n\n") << 2 << QStringLiteral("invalid UTF-8");
    QTest::newRow("overlong form")
        << QByteArray("a\n\xC0\xAF\n") << 2 << QStringLiteral("invalid UTF-8");
    QTest::newRow("encoded surrogate")
        << QByteArray("a\n\xED\xA0\x80\n") << 2 << QStringLiteral("invalid UTF-8");
    QTest::newRow("invalid header")
        << QByteArray("a\xFE\n1\n") << 1 << QStringLiteral("invalid UTF-8");
    QTest::newRow("empty file") << QByteArray() << 0 << QStringLiteral("the file is empty");
    QTest::newRow("byte order mark only")
        << QByteArray("\xEF\xBB\xBF") << 0 << QStringLiteral("the file is empty");
    QTest::newRow("duplicate header name")
        << QByteArray("id\tname\tid\n1\tx\t2\n") << 1 << QStringLiteral("column id is named twice");
    QTest::newRow("empty header line")
        << QByteArray("\n1\n") << 1 << QStringLiteral("column 1 of the header has no name");
    QTest::newRow("header column without name")
        << QByteArray("a\t\tc\n1\t2\t3\n") << 1
        << QStringLiteral("column 2 of the header has no name");
    QTest::newRow("NULL header name") << QByteArray("a\t\\N\n1\t2\n") << 1
                                      << QStringLiteral("column 2 of the header has no name");
}

void TestTsv::refuse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, message);

    TsvTable table;
    TsvError error;
    QVERIFY(!parseTsv(bytes, QStringLiteral("src/books.tsv"), table, error));
    QCOMPARE(error.file, QStringLiteral("src/books.tsv"));
    QCOMPARE(error.line, line);
    QVERIFY2(error.message.contains(message), qPrintable(error.message));
    const QString where = line > 0 ? QStringLiteral("src/books.tsv:%1: ").arg(line)
                                   : QStringLiteral("src/books.tsv: ");
    QVERIFY2(error.toString().startsWith(where), qPrintable(error.toString()));
}

void TestTsv::missingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nothing.tsv"));
    TsvTable table;
    TsvError error;
    QVERIFY(!readTsvFile(path, table, error));
    QCOMPARE(error.file, path);
    QCOMPARE(error.line, 0);
    QVERIFY(error.toString().startsWith(path + QStringLiteral(": ")));
}

void TestTsv::escapeField_data()
{
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");

    QTest::newRow("NULL") << true << QString() << QByteArray("\\N");
    QTest::newRow("empty") << false << QString() << QByteArray();
    QTest::newRow("text \\N") << false << QStringLiteral("\\N") << QByteArray("\\\\N");
    QTest::newRow("controls") << false << QStringLiteral("a\tb\nc\rd\\")
                              << QByteArray("a\\tb\\nc\\rd\\\\");
    QTest::newRow("chinese") << false << QStringLiteral("内经") << QByteArray("内经");
}

void TestTsv::escapeField()
{
    QFETCH(bool, isNull);
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    const Cell cell = isNull ? Cell() : Cell(text);
    QCOMPARE(escapeTsvField(cell), escaped);
}

void TestTsv::writeRoundTrip()
{
    const QStringList tricky{QString(),
                             QStringLiteral("\\N"),
                             QStringLiteral("\\"),
                             QStringLiteral("\\\\N"),
                             QStringLiteral("N\\"),
                             QStringLiteral("\\n is not a line feed"),
                             QStringLiteral("a\tb"),
                             QStringLiteral("\t"),
                             QStringLiteral("line one\nline two\n"),
                             QStringLiteral("\r\n"),
                             QStringLiteral("\r"),
                             QStringLiteral("黄帝内经 Huángdì"),
                             QStringLiteral("😀🀄"),
                             QStringLiteral(" leading and trailing ")};
    const QStringList header{QStringLiteral("text"), QStringLiteral("null"),
                             QStringLiteral("name with\ttab")};
    std::vector<Row> rows;
    for (const QString& text : tricky)
        rows.push_back({text, std::nullopt, text + QStringLiteral("\\")});

    const QByteArray bytes = writeTsv(header, rows);
    QVERIFY(!bytes.contains('\r'));
    QCOMPARE(bytes.count('\n'), qsizetype(rows.size() + 1));

    TsvTable table;
    TsvError error;
    QVERIFY2(parseTsv(bytes, QStringLiteral("round.tsv"), table, error),
             qPrintable(error.toString()));
    QCOMPARE(table.header, header);
    QCOMPARE(render(table.rows), render(rows));
    QCOMPARE(writeTsv(table.header, table.rows), bytes);
}

QTEST_GUILESS_MAIN(TestTsv)
#include "tst_tsv.moc"
