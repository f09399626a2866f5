#include "update/update_rules.h"

#include <QTest>

using namespace vtr;

class TestUpdateRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A per-user install is updated in place; a system-wide one gets its
    // archive in the work folder (its updater then points to the package manager).
    void archiveFolderFollowsWhoMayWrite()
    {
        QCOMPARE(archiveFolder("/home/u/Vantorclip", "/home/u/.local/share/Vantorclip", true),
                 QStringLiteral("/home/u/Vantorclip"));
        QCOMPARE(archiveFolder("/opt/Vantorclip", "/home/u/.local/share/Vantorclip", false),
                 QStringLiteral("/home/u/.local/share/Vantorclip"));
    }

    void texts()
    {
        QCOMPARE(updateDownloadCaption("Vantorclip 072"), QStringLiteral("Vantorclip 072....升级文件下载中..."));
        QCOMPARE(resourceDownloadCaption("V"), QStringLiteral("V....资源文件下载中..."));
        QCOMPARE(indexPageUrl("https://h.invalid/downs/"), QStringLiteral("https://h.invalid/downs/Index.html"));
        QCOMPARE(indexPageUrl("https://h.invalid/downs"), QStringLiteral("https://h.invalid/downs/Index.html"));
        QCOMPARE(rebooterArguments("/w/Vantorclip.rar", "Vantorclip", "cap"),
                 (QStringList{"/w/Vantorclip.rar", "1", "Vantorclip", "cap"}));
        QCOMPARE(updateReadyText().split("\r\n").size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestUpdateRules)
#include "test_update_rules.moc"
