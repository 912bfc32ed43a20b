#pragma once

// How a tab plugs into the main window. A tab's issue adds one TabDescriptor to RegisteredTabs()
// in tabregistry.cpp and writes an ITab; nothing else of the window changes:
//
//   - the window creates each tab once, in the order of RegisteredTabs(), when it is made;
//   - the tab registers its commands in TabContext::commands (ids, captions, hints and
//     shortcuts from the command table; the menu table in commands.cpp already places every
//     command id of the program, so a registered command shows up in its menu);
//   - every prompt goes through TabContext::dialogs, so GUI tests answer it from a script;
//   - the window calls the ITab hooks below at the idle pass, before a build, after a build and
//     whenever the commands' enabled states are computed.

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace corvanta::db {
class TDataMod;
}

namespace corvanta::app {

class Commands;
class IDialogs;

// What the window lends a tab for its whole life.
struct TabContext
{
    db::TDataMod &dm;
    IDialogs &dialogs;
    Commands &commands;
    // An in-window notification (the data module's ShowAlert).
    std::function<void(const QString &message, const QString &header)> showAlert;
    // Asks the window to compute every command's enabled state again (after a selection or a
    // model change that a command depends on).
    std::function<void()> updateCommands;
};

class ITab
{
public:
    virtual ~ITab() = default;
    // The tab's page; the window's tab control takes it over (the ITab must not delete it).
    virtual QWidget *widget() = 0;
    // The idle pass: after every pass of the event loop; keep it cheap.
    virtual void Idle() {}
    // The current project changed (also at the first idle pass); reopen the tab's data.
    virtual void ProjectChanged() {}
    // Before a build, a project switch or closing: the Save / Discard / Cancel rule for an
    // unsaved record. False stops what was about to happen.
    virtual bool MaybeSave() { return true; }
    // A build has written the site (the Upload tab rebuilds its list).
    virtual void SiteBuilt() {}
    // Sets the enabled (and checked) states of the tab's own commands.
    virtual void UpdateCommands() {}
};

struct TabDescriptor
{
    const char *objectName; // the page's object name: "Upload", "WebPages", ...
    QString caption;        // "Web Pages"
    QString icon;           // icon theme name (bundled fallback under :/icons/)
    std::function<std::unique_ptr<ITab>(TabContext &)> create;
};

// The tabs of the main window, in order.
std::vector<TabDescriptor> RegisteredTabs();

}
