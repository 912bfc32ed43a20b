#pragma once

#include <QDateTime>
#include <QString>

namespace corvanta::site {

class TWebCollection;

// The Atom feed of a news collection: every entry carries the whole collection rendered with
// the ATOM template (atomContent, rendered with every snippet and image in place). updated is the build's time with its zone's offset.
QString WriteAtomFeed(const TWebCollection &collection, const QString &remoteRoot, const QString &projectName,
                      const QString &atomContent, const QDateTime &updated);

// The RSS 0.9 (RDF) feed of a news collection.
QString WriteRssFeed(const TWebCollection &collection, const QString &remoteRoot, const QString &projectName);

// A feed's bytes: its lines with CR LF, the control characters XML forbids dropped, and every
// character of 128 and above as a numeric character reference, so that the file is plain ASCII
// whatever its texts hold.
QByteArray FeedBytes(const QString &text);

}
