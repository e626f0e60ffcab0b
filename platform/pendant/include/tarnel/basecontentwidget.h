#pragma once

#include <QJsonValue>
#include <QString>
#include <QWidget>

namespace tarnel {

// The program editor's instruction editor: it is filled with a program line, composes the line
// to write and is asked before a line is inserted or replaced. Defaults: no effect, an empty
// line, a null JSON value, insertion and replacement accepted, an empty label.
class BaseContentWidget : public QWidget {
    Q_OBJECT
  public:
    explicit BaseContentWidget(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual void FillWith(const QString& /*line*/) {}
    virtual QString ToString() { return QString(); }
    virtual QJsonValue ToJsonValue() { return QJsonValue(); }
    virtual bool CheckInsert() { return true; }
    virtual bool CheckReplace() { return true; }
    virtual void RefreshProgramData() {}
    virtual QString GetLabel() { return QString(); }
};

}  // namespace tarnel
