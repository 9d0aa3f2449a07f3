/*
 * Runs the catalogue tool on the arguments after the program name, writing to stdout and stderr.
 */
#include "tools/CatalogTool.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QFile out;
    QFile err;
    // Exits with 2 if either standard stream cannot be opened.
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return 2;
    return canonix::tools::runCatalogTool(app.arguments().mid(1), out, err);
}
