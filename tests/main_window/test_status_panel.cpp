#include "main_window/status_panel.h"

#include <QAccessible>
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

    // A screen reader walking the status bar reads each panel's text, as it
    // would a label's: the file count and the status.
    void screenReaderReadsThePanels()
    {
        Window w;
        w.fit->setText(QStringLiteral("文件数：3"));
        w.stretch->setText(QStringLiteral("状态：添加文件列表中..."));
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(w.window.statusBar());
        QVERIFY(bar);
        const auto namesInBar = [bar] {
            QStringList names;
            for (int i = 0; i < bar->childCount(); ++i) {
                const QAccessibleInterface *child = bar->child(i);
                if (child && child->role() == QAccessible::StaticText)
                    names << child->text(QAccessible::Name);
            }
            return names;
        };
        QCOMPARE(namesInBar(), QStringList({QStringLiteral("文件数：3"), QStringLiteral("状态：添加文件列表中...")}));
        // A new text is what is read next.
        w.stretch->setText(QStringLiteral("状态：文件添加完毕！"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.stretch)->text(QAccessible::Name),
                 QStringLiteral("状态：文件添加完毕！"));
        QCOMPARE(namesInBar().last(), QStringLiteral("状态：文件添加完毕！"));
    }
};

QTEST_MAIN(TestStatusPanel)
#include "test_status_panel.moc"
