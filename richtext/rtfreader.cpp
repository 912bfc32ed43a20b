#include "richtext/rtfreader.h"

#include <QTextDocument>

namespace corvanta::richtext {

bool IsRtf(QStringView text)
{
    return text.startsWith(u"{\\rtf");
}

void ReadText(QTextDocument &document, const QString &text)
{
    document.setPlainText(text);
}

}
