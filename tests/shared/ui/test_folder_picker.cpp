/*
 * Checks folder picking through a scripted dialog: each row queues at most one answer,
 * BrowseForFolder runs against it, and the test compares the result and the one title shown. The
 * temporary folder is also the install folder, so a missing folder comes back as that folder with
 * '/'.
 */
#include "shared/app_state.h"
#include "shared/ui/dialogs.h"
#include "shared/ui/folder_picker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vtr;

class TestFolderPicker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        appState().installDir = m_dir.path();
    }

    // Clears the script after each row, so no pointer to a destroyed local script stays set.
    void cleanup() { ui::Dialogs::setScript(nullptr); }

    void answers_data()
    {
        QTest::addColumn<QVariant>("answer"); // invalid: no answer left (cancel)
        QTest::addColumn<QString>("result");

        QTest::newRow("chosen folder") << QVariant(m_dir.path()) << m_dir.path() + u'/';
        QTest::newRow("cancelled") << QVariant() << QString();
        QTest::newRow("missing folder") << QVariant(m_dir.filePath(QStringLiteral("gone"))) << m_dir.path() + u'/';
    }

    void answers()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, result);
        ui::DialogScript script;
        // With no answer queued, the dialog has nothing to give, which counts as cancel.
        if (answer.isValid())
            script.answers.append(answer);
        ui::Dialogs::setScript(&script);
        const QString title = QStringLiteral("指定输入目录：");
        QCOMPARE(ui::BrowseForFolder(nullptr, title, QString()), result);
        QCOMPARE(script.shownTitles, QStringList{title});
    }
};

QTEST_MAIN(TestFolderPicker)
#include "test_folder_picker.moc"
