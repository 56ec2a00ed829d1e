// The floor of the start benchmark: a bare QMainWindow with one menu, shown maximized, and nothing
// else. It runs until it is told to stop.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("文件"))->addAction(QStringLiteral("退出"));
    window.showMaximized();
    return app.exec();
}
