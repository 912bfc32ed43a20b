/*
 * Builds FtpReply values from control-connection lines and defines the failures the client raises.
 * AddLine keeps the reply being built until a line with the same code and a blank separator closes
 * it; Take then hands it out and leaves an empty reply behind.
 */
#include "ftp/ftpreply.h"

#include <utility>

namespace corvanta::ftp {

namespace {

// The code of a line that starts with three digits followed by a blank, '-' or its end;
// -1 otherwise. The separator goes into sep (a blank for a bare code).
int lineCode(const QString &line, QChar &sep)
{
    if (line.size() < 3)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (line[i] < u'0' || line[i] > u'9')
            return -1;
    sep = line.size() > 3 ? line[3] : QChar(u' ');
    if (sep != u' ' && sep != u'-')
        return -1;
    // "226 Done" gives 226 with a blank separator; "226-Start" gives 226 with '-'.
    return line.left(3).toInt();
}

}

QString FtpReply::JoinedText() const
{
    return Text.join(u' ').trimmed();
}

QString FtpReply::Formatted() const
{
    return (QString::number(Code) + u' ' + JoinedText()).trimmed();
}

FtpClosedError::FtpClosedError() : FtpError(QStringLiteral("Connection closed gracefully.")) {}

FtpCancelledError::FtpCancelledError() : FtpError(QStringLiteral("cancelled")) {}

FtpReplyError::FtpReplyError(const FtpReply &reply)
    : FtpError(reply.JoinedText().isEmpty() ? QStringLiteral("Unexpected reply %1").arg(reply.Code)
                                            : reply.JoinedText()),
      m_reply(reply)
{
}

bool FtpReplyParser::AddLine(const QString &line)
{
    QChar sep;
    const int code = lineCode(line, sep);
    if (!m_open) {
        // A line without a code reads as -1, so it fails here just as a code below 100 does.
        if (code < 100)
            throw FtpError(QStringLiteral("Invalid reply from the server: \"%1\"").arg(line.left(80)));
        // mid(4) drops the code and its separator; a bare "220" leaves one empty text line.
        m_reply = FtpReply{code, {line.mid(4)}};
        m_open = sep == u'-';
        return !m_open;
    }
    if (code == m_reply.Code) {
        m_reply.Text << line.mid(4);
        m_open = sep == u'-';
        return !m_open;
    }
    // Inside an open reply, a line with another code or with none is kept whole as text.
    m_reply.Text << line;
    return false;
}

FtpReply FtpReplyParser::Take()
{
    // Leaves Code 0 and no text behind for the next reply.
    return std::exchange(m_reply, FtpReply{});
}

}
