#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("Orvik Pictavan v1.1");
    window.resize(431, 324);
    window.show();
    return app.exec();
}
