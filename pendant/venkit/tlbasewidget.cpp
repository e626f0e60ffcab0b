/*
 * Passes each editor call on to the wrapped plugin editor, or answers with a neutral result when
 * there is none.
 */
#include "venkit/tlbasewidget.h"

#include <QDebug>
#include <QHBoxLayout>

#include "venkit/tlcontentbase.h"

namespace venkit {

TLBaseWidget::TLBaseWidget(TLContentBase* content, QWidget* parent)
    : tarnel::BaseContentWidget(parent), content(content) {
    // Without content no layout is made, and the later calls rely on their own null checks.
    if (content == nullptr) {
        return;
    }
    // As a child, content is deleted by Qt together with this widget, so no destructor is needed
    // here.
    content->setParent(this);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(content);
}

void TLBaseWidget::FillWith(const QString& line) {
    if (content != nullptr) {
        content->FillWith(line);
    }
}

QString TLBaseWidget::ToString() {
    qDebug() << "<venkit>"
             << "TLBaseWidget::ToString()";
    return content != nullptr ? content->ToString() : QString();
}

// Without an editor the wrapper writes an empty line and accepts it.
bool TLBaseWidget::CheckInsert() {
    return content != nullptr ? content->CheckInsert() : true;
}

bool TLBaseWidget::CheckReplace() {
    // With no editor, replacing is judged by the same rule as inserting.
    return content != nullptr ? content->CheckReplace() : CheckInsert();
}

}  // namespace venkit
