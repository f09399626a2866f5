// The start-up benchmark's baseline: a bare Qt Widgets window of the main
// window's size showing Chinese text in the default font (so the same fonts
// are found and loaded), started like the program. It prints
// "shown after N ms" (from the start of main) at its first paint and ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QElapsedTimer sinceStart;

class Window : public QMainWindow {
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        std::printf("shown after %lld ms\n", static_cast<long long>(sinceStart.elapsed()));
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char *argv[])
{
    sinceStart.start();
    QApplication app(argc, argv);
    Window window;
    window.resize(1000, 720);
    window.setWindowTitle(QStringLiteral("Vantorclip"));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(new QLabel(QStringLiteral("长视频分割成小视频片段"), central));
    layout->addWidget(new QPushButton(QStringLiteral("添加文件(&A)..."), central));
    layout->addWidget(new QLabel(QStringLiteral("文件名 类型 路径 宽 高 时长 状态"), central), 1);
    window.setCentralWidget(central);
    window.show();
    return app.exec();
}
