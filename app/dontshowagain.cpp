/*
 * Asks a confirmation the user can silence and stores the silenced answer in QSettings, per entry,
 * under keys built from the entry's name.
 */
#include "dontshowagain.h"

#include "dialogs.h"
#include "settings.h"

#include <QSettings>

namespace corvanta::app {

namespace {

constexpr int resultOk = 1; // the OK answer as the settings store has always recorded it

QString key(const DsaEntry &entry, const char *value)
{
    return keys::DsaGroup + QLatin1String(entry.name) + u'/' + QLatin1String(value);
}

}

bool ConfirmDontShowAgain(IDialogs &dialogs, QSettings &settings, const DsaEntry &entry, const QString &text)
{
    // The question is skipped only when both the flag and an OK result are stored; any other
    // stored result asks again.
    if (settings.value(key(entry, "DSA_State")).toBool() && settings.value(key(entry, "LastResult")).toInt() == resultOk)
        return true;
    const DontShowAgainAnswer answer = dialogs.confirmDontShowAgain(QStringLiteral("Confirm"), text);
    if (answer.ok && answer.dontShowAgain) {
        settings.setValue(key(entry, "DSA_State"), true);
        settings.setValue(key(entry, "LastResult"), resultOk);
    }
    return answer.ok;
}

}
