// The settings dialog through its widgets: defaults of a new set-up, a password that cannot
// be stored, and the two scopes of server, account and folder.
#include "app/configfrm.h"
#include "db/corvantadm.h"
#include "ftp/siteupload.h"
#include "guifixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>

using namespace corvanta;
using namespace corvanta::test;

namespace {

using ConfigForm = GuiTest;

// Looks up a named child widget of type T. A missing one is reported by name, and the caller then
// receives nullptr.
template<typename T>
T *field(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// As typed or pasted over what the field held.
void setText(QDialog &dialog, const char *name, const QString &text)
{
    // Selecting everything and inserting replaces the field's text through its editing path, not
    // through setText.
    QLineEdit *edit = field<QLineEdit>(dialog, name);
    edit->selectAll();
    edit->insert(text);
}

// A fresh set-up shows the defaults: host, user, port 21, TLS and verification on, passive off. A
// password with characters outside Windows-1252 must raise a message and keep the dialog open. A
// password that fits is stored as the Base64 of its Windows-1252 bytes.
TEST_F(ConfigForm, ANewSetUpShowsTheDefaultsAndRefusesAPasswordWindows1252CannotHold)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    dialogs.expectDialog("Configuration", [&](QDialog &dialog) {
        EXPECT_EQ(dialog.size(), QSize(688, 420));
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeServer")->text(), "host");
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeLogin")->text(), "user");
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeLogin")->toolTip(), "FTP server account name");
        EXPECT_EQ(field<QLineEdit>(dialog, "dbePass")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeRemoteFolder")->toolTip(), "Initial directory (e.g. upload/)");
        EXPECT_TRUE(field<QCheckBox>(dialog, "chkRequireTls")->isChecked());
        EXPECT_TRUE(field<QCheckBox>(dialog, "chkVerify")->isChecked());
        EXPECT_FALSE(field<QCheckBox>(dialog, "chkPassive")->isChecked());
        EXPECT_EQ(field<QSpinBox>(dialog, "edtPort")->value(), 21);

        setText(dialog, "dbePass", QString::fromUtf8("zażółć🔑"));
        dialogs.expectMessage("Windows-1252");
        dialog.accept();
        // Accept is refused, so the result stays at its initial Rejected.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";
        // Nothing reaches the settings until an accept succeeds.
        EXPECT_FALSE(QSettings().contains("2.0/FTP/Server"));

        setText(dialog, "dbePass", QString::fromUtf8("Grüße & <€>"));
        setText(dialog, "dbeRemoteFolder", "upload/");
        field<QCheckBox>(dialog, "chkPassive")->click();
        dialog.accept();
        return dialog.result();
    });
    trigger(*window, "actSettings");
    // Zero pending steps means both the scripted message and the dialog were consumed.
    EXPECT_EQ(dialogs.pending(), 0u);

    QSettings settings;
    EXPECT_EQ(settings.value("2.0/FTP/Server").toString(), "host");
    EXPECT_EQ(settings.value("2.0/FTP/Login").toString(), "user");
    EXPECT_EQ(settings.value("2.0/FTP/Folder").toString(), "upload/");
    // The expected value is built from single-byte text, so any other encoding of the password
    // compares unequal.
    EXPECT_EQ(settings.value("2.0/FTP/Password").toString(),
              QString::fromLatin1(QByteArray("Gr\xfc\xdf" "e & <\x80>").toBase64()));
    const ftp::TFtpSettings saved = ftp::ReadFtpSettings(settings);
    EXPECT_TRUE(saved.Passive);
    EXPECT_TRUE(saved.RequireTls);
    // In the all-projects scope the values go only to QSettings, and the project row keeps an
    // empty server.
    EXPECT_EQ(dm->ProjectFtp().Server, "") << "the project keeps no server of its own";
}

TEST_F(ConfigForm, ThisProjectsServerAccountAndFolderGoIntoItsRowAndCancelWritesNothing)
{
    auto dm = openSample();
    auto window = showWindow(*dm);
    {
        QSettings settings;
        ftp::TFtpSettings ftp;
        ftp.Server = "shared.example.org";
        ftp.Login = "me";
        ftp.Folder = "www";
        ftp::WriteFtpSettings(settings, ftp);
    }
    dialogs.expectDialog("Configuration", [&](QDialog &dialog) {
        EXPECT_FALSE(field<QCheckBox>(dialog, "chkRequireTls")->isChecked()) << "stored off";
        // In the this-project scope the fields show the project row's own values, which are empty
        // here. The shared server appears only as a placeholder.
        field<QRadioButton>(dialog, "rbThisProject")->click();
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeServer")->text(), "");
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeServer")->placeholderText(), "shared.example.org");
        setText(dialog, "dbeServer", "ftp.club.example");
        field<QSpinBox>(dialog, "edtPort")->setValue(2121);
        setText(dialog, "dbeLogin", "club & co");
        setText(dialog, "dbeRemoteFolder", QString::fromUtf8("Bücher/www"));
        // Back to all projects: its own values again, the project's typed ones kept.
        field<QRadioButton>(dialog, "rbAllProjects")->click();
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeServer")->text(), "shared.example.org");
        EXPECT_EQ(field<QSpinBox>(dialog, "edtPort")->value(), 21);
        dialog.accept();
        return dialog.result();
    });
    trigger(*window, "actSettings");
    const db::TProjectFtpColumns own = dm->ProjectFtp();
    // The project row keeps server and port together as "server:port": "ftp.club.example" with
    // port 2121 becomes "ftp.club.example:2121".
    EXPECT_EQ(own.Server, "ftp.club.example:2121");
    EXPECT_EQ(own.Login, "club & co");
    EXPECT_EQ(own.Folder, QString::fromUtf8("Bücher/www"));
    QSettings settings;
    // Saving in the project scope leaves the shared values as they were written before.
    EXPECT_EQ(settings.value("2.0/FTP/Server").toString(), "shared.example.org");
    EXPECT_EQ(settings.value("2.0/FTP/Login").toString(), "me");

    dialogs.expectDialog("Configuration", [&](QDialog &dialog) {
        field<QRadioButton>(dialog, "rbThisProject")->click();
        // On reopening, the stored "server:port" is split back into the server field and the port
        // box.
        EXPECT_EQ(field<QLineEdit>(dialog, "dbeServer")->text(), "ftp.club.example");
        EXPECT_EQ(field<QSpinBox>(dialog, "edtPort")->value(), 2121);
        setText(dialog, "dbeServer", "changed.example");
        // The dialog is closed Rejected without accept, so the changed server is never written, as
        // the final check confirms.
        return int(QDialog::Rejected);
    });
    trigger(*window, "actSettings");
    EXPECT_EQ(dm->ProjectFtp().Server, "ftp.club.example:2121");
}

}
