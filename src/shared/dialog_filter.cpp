/*
 * Turns "description|patterns" pairs into Qt's file dialog filter string.
 */
#include "shared/dialog_filter.h"

#include <QStringList>

namespace vtr {

QString qtDialogFilter(const QString &filterText)
{
    const QStringList parts = filterText.split(u'|');
    QStringList filters;
    // Walks the parts in pairs; a trailing description without patterns is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty())
                continue;
            patterns << pattern.toLower();
            // "*.MKV" gives "*.mkv *.MKV"; a pattern without letters, such as "*", is listed once.
            if (pattern.toUpper() != pattern.toLower())
                patterns << pattern.toUpper();
        }
        // A pair whose patterns are all blank is left out.
        if (!patterns.isEmpty())
            filters << parts.at(i).trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace vtr
