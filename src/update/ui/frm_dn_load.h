#pragma once

#include "update/signed_download.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmDnLoad;
}

namespace vtr {

class DrellsDL;

// The small topmost progress window of a download: status label, progress
// bar, a "下载" button that never becomes usable and "取消". It cannot be
// closed from its frame or with Escape; "取消" is the only way out.
class frmDnLoad : public QDialog {
    Q_OBJECT
public:
    explicit frmDnLoad(QWidget *parent = nullptr);
    ~frmDnLoad() override;

    Ui::frmDnLoad *ui() const { return m_ui.get(); }

    // Downloads url into path (a local file name, taken as it is) with a
    // fresh download object; returns when the download has ended.
    void showDownLoad(const QString &url, const QString &path, const SignatureVerifier &verifier,
                      const PayloadRules &rules);
    // Asks the running download to stop.
    void echoCancelRequest();

    // 100 once the download object reported the file done, else 0.
    double downloadPercent() const { return m_downloadPercent; }
    DrellsDL *downloadObject() const { return m_mydl.get(); }

Q_SIGNALS:
    // A fresh download object, before it starts (tests set its clock here).
    void downloadObjectMade(DrellsDL *dl);
    // The user pressed "取消".
    void cancelPressed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override { }

private:
    std::unique_ptr<Ui::frmDnLoad> m_ui;
    std::unique_ptr<DrellsDL> m_mydl;
    double m_downloadPercent = 0;
};

} // namespace vtr
