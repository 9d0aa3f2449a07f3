#include "app/Startup.h"
#include "browser/Artwork.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Canonix"));
    QApplication::setOrganizationName(QStringLiteral("Canonix"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    const QString folder = QApplication::applicationDirPath();
    canonix::browser::Artwork::setFolder(QDir(folder).filePath(QStringLiteral("pic/art")));

    canonix::browser::QtMessagePort messages;
    canonix::browser::QtClipboardPort clipboard;
    canonix::browser::QtLauncherPort launcher;
    return canonix::app::runProgram(folder, {&messages, &clipboard, &launcher});
}
