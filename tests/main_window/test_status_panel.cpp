#include "main_window/status_panel.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

using namespace vtr;

namespace {

// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

} // namespace

class TestStatusPanel : public QObject {
    Q_OBJECT

    struct Window {
        QMainWindow window;
        StatusPanel *fit = new StatusPanel(StatusPanel::Width::FitText);
        StatusPanel *stretch = new StatusPanel(StatusPanel::Width::Stretch);
        Window()
        {
            window.statusBar()->addWidget(fit);
            window.statusBar()->addWidget(stretch, 1);
            window.resize(400, 200);
            window.show();
        }
    };

private Q_SLOTS:
    // A job writes the status text at every poll: that must repaint the
    // panel, not lay the status bar out again (a QLabel does).
    void newTextLaysNothingOut()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        LayoutRequests requests;
        w.window.statusBar()->installEventFilter(&requests);
        for (int i = 0; i < 5; ++i) {
            w.stretch->setText(QStringLiteral("状态：分割中...%1/6；0:00:0%1").arg(i));
            QApplication::processEvents();
        }
        QCOMPARE(requests.count, 0);
        QCOMPARE(w.stretch->text(), QStringLiteral("状态：分割中...4/6；0:00:04"));

        // The same check fails for a label, so it does test something.
        auto *label = new QLabel;
        w.window.statusBar()->addWidget(label);
        QApplication::processEvents();
        requests.count = 0;
        label->setText(QStringLiteral("状态：分割中...1/6；0:00:01"));
        QApplication::processEvents();
        QVERIFY(requests.count > 0);
    }

    void longTextNeverWidensTheWindow()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        const int width = w.window.width();
        w.stretch->setText(QString(400, QChar(u'长')));
        QApplication::processEvents();
        QCOMPARE(w.window.width(), width);
        QCOMPARE(w.stretch->text().size(), 400);
        QCOMPARE(w.stretch->minimumSizeHint().width(), 0);
    }

    // A panel that fits its text grows and shrinks with it.
    void fitPanelFollowsItsText()
    {
        Window w;
        w.fit->setText(QStringLiteral("文件数：1"));
        const int one = w.fit->sizeHint().width();
        QCOMPARE(one, w.fit->fontMetrics().horizontalAdvance(QStringLiteral("文件数：1")));
        w.fit->setText(QStringLiteral("文件数：1000"));
        QVERIFY(w.fit->sizeHint().width() > one);
        QCOMPARE(w.fit->minimumSizeHint(), w.fit->sizeHint());
    }
};

QTEST_MAIN(TestStatusPanel)
#include "test_status_panel.moc"
