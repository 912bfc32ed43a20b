#pragma once

#include "ftp/siteupload.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvanta::db {
class TDataMod;
}

namespace corvanta::app {

class IDialogs;

// The settings dialog ("Settings..."): the FTP server, account, password and remote folder
// with the connection switches. Server, account and folder are edited for all projects (the
// user's settings) or for this project (its own columns, which replace those of all projects
// when set); switching the scope keeps what was typed in the other.
class TConfigForm : public QDialog
{
    Q_OBJECT
public:
    TConfigForm(db::TDataMod &dm, IDialogs &dialogs, QWidget *parent = nullptr);

    // Saves both scopes; a value that cannot be stored is refused with a message and the
    // dialog stays open.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // What each scope has of its own.
    struct Scope
    {
        QString server;
        quint16 port = 21;
        QString login;
        QString folder;
    };
    QWidget *createFtpPage();
    void showScope(bool project);
    void keepScope();
    void updateCertificates();

    db::TDataMod &m_dm;
    IDialogs &m_dialogs;
    ftp::TFtpSettings m_settings;
    Scope m_all;
    Scope m_project;
    bool m_projectScope = false;

    QRadioButton *m_allProjects;
    QRadioButton *m_thisProject;
    QLineEdit *m_login;
    QLineEdit *m_password;
    QLineEdit *m_server;
    QLineEdit *m_folder;
    QSpinBox *m_port;
    QCheckBox *m_passive;
    QCheckBox *m_requireTls;
    QCheckBox *m_verify;
    QLabel *m_certificates;
    QPushButton *m_forget;
};

}
