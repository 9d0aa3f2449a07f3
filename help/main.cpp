// The help program of Canonix: started by the browser's Help button.
#include "help/HelpWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The program takes no arguments. Only the program name is handed on, so
    // that nothing on the command line can change how the window behaves.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Canonix Help"));

    canonix::help::HelpWindow window;
    window.show();
    return QApplication::exec();
}
