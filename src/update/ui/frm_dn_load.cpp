/*
 * Drives one signed download inside a topmost dialog. showDownLoad makes a fresh download object,
 * wires its signals to the label and progress bar, and announces it through downloadObjectMade. It
 * then clears the object's cache for the url and runs signedDownload until the download ends. A
 * click on the cancel button only re-emits cancelPressed; stopping goes through echoCancelRequest,
 * and closeEvent refuses a close from the frame while the object is busy.
 */
#include "update/ui/frm_dn_load.h"

#include "ui_frm_dn_load.h"

#include "update/drells_dl.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace vtr {

frmDnLoad::frmDnLoad(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_ui(std::make_unique<Ui::frmDnLoad>())
{
    m_ui->setupUi(this);
    // Fixing the size to the one setupUi produced keeps the window from being resized.
    setFixedSize(size());
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, &frmDnLoad::cancelPressed);
}

frmDnLoad::~frmDnLoad() = default;

void frmDnLoad::showDownLoad(const QString &url, const QString &path, const SignatureVerifier &verifier,
                             const PayloadRules &rules)
{
    // Replacing m_mydl destroys any earlier download object, and its signal connections go with
    // it.
    m_mydl = std::make_unique<DrellsDL>();
    DrellsDL *dl = m_mydl.get();
    QCoreApplication::processEvents();
    m_ui->CmdDL->setEnabled(false);
    m_ui->cmdCancel->setEnabled(true);
    m_ui->ProgressBar1->setValue(0);
    m_downloadPercent = 0;

    connect(dl, &DrellsDL::statusText, m_ui->Label1, &QLabel::setText);
    connect(dl, &DrellsDL::progress, this, [this](double fraction) {
        // Example: a fraction of 0.5 with a bar maximum of 100 sets 50.
        m_ui->ProgressBar1->setValue(qRound(fraction * m_ui->ProgressBar1->maximum()));
    });
    connect(dl, &DrellsDL::drellDLStart, this,
            [this] { m_ui->Label1->setText(QStringLiteral("下载动作开始启动中...")); });
    connect(dl, &DrellsDL::drellDLDone, this, [this] {
        m_ui->Label1->setText(QStringLiteral("下载完毕！"));
        // Only this signal sets m_downloadPercent to 100; a crash or a cancel leaves it at 0.
        m_downloadPercent = 100;
    });
    connect(dl, &DrellsDL::drellDLCrash, this, [this](qint32, const QString &, bool cancelled) {
        if (cancelled)
            m_ui->Label1->setText(QStringLiteral("成功取消下载！"));
    });
    connect(dl, &DrellsDL::drellDLCancelled, this, [this] { m_ui->Label1->setText(QStringLiteral("取消下载中..")); });
    // Emitted before any transfer, so a listener can adjust the object before it starts.
    Q_EMIT downloadObjectMade(dl);

    dl->deleteDrellCache(url);
    signedDownload(*dl, url, path, verifier, rules);
}

void frmDnLoad::echoCancelRequest()
{
    if (m_mydl)
        m_mydl->killDrell();
}

void frmDnLoad::closeEvent(QCloseEvent *event)
{
    // No way out through the frame while a download runs.
    if (m_mydl && m_mydl->isBusy())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace vtr
