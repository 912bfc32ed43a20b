#pragma once

#include <QApplication>

#include <exception>

namespace corvanta::app {

class IDialogs;

// The program's QApplication. Its notify is the general error display: an exception that leaves
// an event handler (a command, a slot, a continuation) is shown in an error box and the program
// goes on with its event loop.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);

    // Where errors are shown; until a window exists, Qt's own boxes without a parent.
    void setDialogs(IDialogs *dialogs) { m_dialogs = dialogs; }
    void showError(const std::exception &error);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    IDialogs *m_dialogs = nullptr;
};

}
