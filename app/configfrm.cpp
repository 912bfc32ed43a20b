/*
 * Dialog for the FTP connection settings, in two scopes. The settings for all projects are read
 * from QSettings; the open project's server, login and folder come from the data module. The scope
 * radio buttons switch which values the server, port, login and folder fields show: keepScope
 * saves the fields into the scope being left and showScope loads the other. Password, passive
 * mode, TLS, verification and the accepted certificates belong to the settings for all projects
 * only. accept validates both servers, writes the settings for all projects and then the project's
 * columns; an Error shows a warning and keeps the dialog open.
 */
#include "configfrm.h"

#include "common/error.h"
#include "db/corvantadm.h"
#include "dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvanta::app {

namespace {

const QString caption = QStringLiteral("Configuration");

// A project's server column: the port always written, so that it never falls back on the
// port of all projects.
QString serverColumn(const QString &host, quint16 port)
{
    // Example: host "files" and port 21 give "files:21". A host containing a colon, as an IPv6
    // literal does, is bracketed as "[host]:port". An empty host gives an empty column.
    if (host.isEmpty())
        return {};
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

QLineEdit *lineEdit(const char *name, const QString &hint)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setToolTip(hint);
    return edit;
}

QCheckBox *checkBox(const char *name, const QString &text, const QString &hint)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(hint);
    return box;
}

}

TConfigForm::TConfigForm(db::TDataMod &dm, IDialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("ConfigForm"));
    setWindowTitle(caption);
    setFixedSize(688, 420);

    auto *pages = new QListWidget;
    pages->setObjectName(QStringLiteral("lstPages"));
    pages->addItem(QStringLiteral("FTP Server"));
    pages->setCurrentRow(0);
    pages->setFixedWidth(150);
    auto *stack = new QStackedWidget;
    // createFtpPage makes the member widgets that the rest of the constructor uses, so it has to
    // run first.
    stack->addWidget(createFtpPage());
    connect(pages, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);

    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton *ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TConfigForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TConfigForm::reject);

    auto *body = new QHBoxLayout;
    body->addWidget(pages);
    body->addWidget(stack, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);

    // The default QSettings relies on the names set by SetApplicationNames.
    QSettings settings;
    m_settings = ftp::ReadFtpSettings(settings);
    // Nothing stored yet: a new set-up starts with encrypted connections.
    if (m_settings.Server.isEmpty())
        m_settings.RequireTls = true;
    // When nothing is stored, "host" and "user" fill the server and account of all projects; they
    // are shown as field text and written back on Ok unless changed.
    m_all = {m_settings.Server.isEmpty() ? QStringLiteral("host") : m_settings.Server, m_settings.Port,
             m_settings.Login.isEmpty() ? QStringLiteral("user") : m_settings.Login, m_settings.Folder};
    // A project id above 0 means a project is open. Its stored server column is split into host
    // and port; text that does not parse is kept whole as the server, with the port left as
    // TFtpSettings constructs it.
    if (m_dm.CurrentProjectId() > 0) {
        const db::TProjectFtpColumns own = m_dm.ProjectFtp();
        ftp::TFtpSettings parsed;
        try {
            ftp::SetServer(parsed, own.Server.trimmed());
        } catch (const Error &) {
            parsed.Server = own.Server;
        }
        m_project = {parsed.Server, parsed.Port, own.Login, own.Folder};
    } else {
        // With no project open, the project scope cannot be chosen, and accept uses this disabled
        // state to skip writing project columns.
        m_thisProject->setEnabled(false);
    }
    m_password->setText(m_settings.Password);
    m_passive->setChecked(m_settings.Passive);
    m_requireTls->setChecked(m_settings.RequireTls);
    m_verify->setChecked(m_settings.VerifyUploads);
    // Must follow the setting of m_all and m_project: the fields start with the scope for all
    // projects.
    updateCertificates();
    showScope(false);
}

QWidget *TConfigForm::createFtpPage()
{
    auto *page = new QWidget;
    auto *header = new QLabel(QStringLiteral("FTP Server"));
    header->setObjectName(QStringLiteral("lblHeader"));
    QFont font = header->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    header->setFont(font);

    m_allProjects = new QRadioButton(QStringLiteral("All projects"));
    m_thisProject = new QRadioButton(QStringLiteral("This project"));
    m_allProjects->setObjectName(QStringLiteral("rbAllProjects"));
    m_thisProject->setObjectName(QStringLiteral("rbThisProject"));
    m_thisProject->setToolTip(QStringLiteral("Server, account and folder of this project only; empty fields use "
                                             "those of all projects"));
    m_allProjects->setChecked(true);
    auto *scopeGroup = new QButtonGroup(page);
    scopeGroup->addButton(m_allProjects);
    scopeGroup->addButton(m_thisProject);
    connect(m_thisProject, &QRadioButton::toggled, this, [this](bool project) {
        // keepScope runs while m_projectScope still names the old scope, so the fields are saved
        // to the scope being left before showScope switches it.
        keepScope();
        showScope(project);
    });
    auto *scope = new QHBoxLayout;
    scope->addWidget(m_allProjects);
    scope->addWidget(m_thisProject);
    scope->addStretch();

    m_login = lineEdit("dbeLogin", QStringLiteral("FTP server account name"));
    m_password = lineEdit("dbePass", QStringLiteral("FTP account password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_server = lineEdit("dbeServer", QStringLiteral("FTP server address"));
    m_folder = lineEdit("dbeRemoteFolder", QStringLiteral("Initial directory (e.g. upload/)"));
    m_port = new QSpinBox;
    m_port->setObjectName(QStringLiteral("edtPort"));
    // Ports range from 1 to 65535; the spin box clamps a value outside that range when it is
    // shown.
    m_port->setRange(1, 65535);
    m_port->setToolTip(QStringLiteral("FTP server port (21 unless the host says otherwise)"));
    m_passive = checkBox("chkPassive", QStringLiteral("Passive mode"),
                         QStringLiteral("Open the data connections from this computer (needed behind most routers "
                                        "and firewalls)"));
    m_requireTls = checkBox("chkRequireTls", QStringLiteral("Require TLS"),
                            QStringLiteral("Never send the password to a server that offers no encryption"));
    m_verify = checkBox("chkVerify", QStringLiteral("Verify uploaded files"),
                        QStringLiteral("Compare each uploaded file with the server's hash of it, where the server "
                                       "offers one"));
    m_certificates = new QLabel;
    m_certificates->setObjectName(QStringLiteral("lblCertificates"));
    m_forget = new QPushButton(QStringLiteral("Forget"));
    m_forget->setObjectName(QStringLiteral("btnForgetCertificates"));
    m_forget->setToolTip(QStringLiteral("Forget the server certificates accepted so far"));
    connect(m_forget, &QPushButton::clicked, this, [this] {
        // Clears only the dialog's copy; the change is stored only when Ok is accepted.
        m_settings.AcceptedFingerprints.clear();
        updateCertificates();
    });
    auto *certificates = new QHBoxLayout;
    certificates->addWidget(m_certificates, 1);
    certificates->addWidget(m_forget);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Settings for"), scope);
    form->addRow(QStringLiteral("FTP account"), m_login);
    form->addRow(QStringLiteral("Password"), m_password);
    form->addRow(QStringLiteral("Server address"), m_server);
    form->addRow(QStringLiteral("Remote folder"), m_folder);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QString(), m_passive);
    form->addRow(QString(), m_requireTls);
    form->addRow(QStringLiteral("Accepted certificates"), certificates);
    form->addRow(QString(), m_verify);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addStretch();
    // Sets the tab order of the four text fields explicitly.
    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_server);
    setTabOrder(m_server, m_folder);
    return page;
}

void TConfigForm::updateCertificates()
{
    const qsizetype count = m_settings.AcceptedFingerprints.size();
    // Shows the count, or "none", with the fingerprints listed one per line in the tooltip.
    m_certificates->setText(count == 0 ? QStringLiteral("none") : QStringLiteral("%1").arg(count));
    m_certificates->setToolTip(m_settings.AcceptedFingerprints.join(u'\n'));
    m_forget->setEnabled(count > 0);
}

void TConfigForm::keepScope()
{
    Scope &scope = m_projectScope ? m_project : m_all;
    // The server is trimmed, while the login and folder are kept as typed.
    scope = {m_server->text().trimmed(), quint16(m_port->value()), m_login->text(), m_folder->text()};
}

void TConfigForm::showScope(bool project)
{
    m_projectScope = project;
    const Scope &scope = project ? m_project : m_all;
    m_server->setText(scope.server);
    m_port->setValue(scope.port);
    m_login->setText(scope.login);
    m_folder->setText(scope.folder);
    // In this project's scope an empty field means "as for all projects": say which.
    m_server->setPlaceholderText(project ? m_all.server : QString());
    m_login->setPlaceholderText(project ? m_all.login : QString());
    m_folder->setPlaceholderText(project ? m_all.folder : QString());
}

void TConfigForm::accept()
{
    // Saves the visible fields into their scope first, so both scopes are up to date below.
    keepScope();
    ftp::TFtpSettings settings = m_settings;
    // The project's server is filled in only after it has passed SetServer.
    db::TProjectFtpColumns own{QString(), m_project.login, m_project.folder};
    try {
        settings.Port = m_all.port;
        ftp::SetServer(settings, m_all.server);
        ftp::TFtpSettings project;
        project.Port = m_project.port;
        ftp::SetServer(project, m_project.server);
        own.Server = serverColumn(project.Server, project.Port);
        settings.Login = m_all.login;
        settings.Folder = m_all.folder;
        settings.Password = m_password->text();
        settings.Passive = m_passive->isChecked();
        settings.RequireTls = m_requireTls->isChecked();
        settings.VerifyUploads = m_verify->isChecked();
        QSettings store;
        ftp::WriteFtpSettings(store, settings);
    } catch (const Error &e) {
        m_dialogs.message(MessageKind::Warning, caption, e.message());
        return;
    }
    // The project's columns are written only when a project is open.
    if (m_thisProject->isEnabled())
        m_dm.SetProjectFtp(own);
    QDialog::accept();
}

void TConfigForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each time the dialog is shown, it is centred on the available area of the screen it appears
    // on.
    if (const QScreen *shown = screen())
        move(shown->availableGeometry().center() - rect().center());
}

}
