/*
 * Gives four font families a Latin and a Chinese substitute, tried in that order, then makes one
 * of those families the application font.
 */
#include "fonts.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

void mapFonts() {
    const QStringList sans = {QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei")};
    for (const char* family : {"Microsoft YaHei", "Microsoft YaHei UI", "Segoe UI", "Arial"}) {
        QFont::insertSubstitutions(QString::fromLatin1(family), sans);
    }
    QApplication::setFont(QFont(QStringLiteral("Microsoft YaHei"), 10));
}
