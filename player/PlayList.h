#pragma once

#include <QString>
#include <QStringList>

// The recordings of the voice list being played, in play order, and how far
// play has come. An entry that reads "end" ends the list there, as the end
// of the entries does.
class PlayList {
public:
    // No list: nothing follows the recording playing.
    void clear() { replace({}); }
    // A new list, none of it played yet.
    void replace(const QStringList& entries)
    {
        m_entries = entries;
        m_taken = 0;
    }
    bool hasNext() const { return m_taken < m_entries.size() && m_entries[m_taken] != QLatin1String("end"); }
    // The entry that comes next; only while hasNext().
    const QString& next() const { return m_entries[m_taken]; }
    QString takeNext() { return m_entries[m_taken++]; }

    const QStringList& entries() const { return m_entries; }
    // How many entries have been started.
    qsizetype taken() const { return m_taken; }

private:
    QStringList m_entries;
    qsizetype m_taken = 0;
};
