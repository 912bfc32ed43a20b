#pragma once

#include <QDialog>

namespace corvanta::app {

// The about box: the program icon, the name, "Version " with the version of the build and the
// maker's name.
class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
};

}
