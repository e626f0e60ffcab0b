/*
 * Gives a plugin editor neutral defaults: until overridden, it ignores the shown line, composes an
 * empty one and refuses both checks; the type text is only stored.
 */
#include "venkit/tlcontentbase.h"

namespace venkit {

TLContentBase::TLContentBase(QWidget* parent) : QWidget(parent) {}

const QString& TLContentBase::getType() const {
    return type;
}

void TLContentBase::setType(const QString& text) {
    type = text;
}

void TLContentBase::FillWith(const QString& line) {
    Q_UNUSED(line);
}

QString TLContentBase::ToString() {
    return QString();
}

bool TLContentBase::CheckInsert() {
    return false;
}

bool TLContentBase::CheckReplace() {
    return false;
}

}  // namespace venkit
