#include "store/Connection.h"

#include "store/CatalogueFile.h"

#include <QDir>

namespace canonix::store {

const QString Connection::kOpenedText = QStringLiteral("The database connect successed.");

QString Connection::catalogueFilePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("pic/sube.ocx"));
}

bool Connection::open(const QString& path, const QByteArray& password, QString* detail)
{
    m_path = path;
    m_catalogue = readCatalogueFile(path, password, detail);
    return m_catalogue != nullptr;
}

} // namespace canonix::store
