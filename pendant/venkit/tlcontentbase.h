#pragma once

#include <QString>
#include <QWidget>

namespace venkit {

// Base of a plugin's instruction editor; the framework wraps it for the program editor.
class TLContentBase : public QWidget {
    Q_OBJECT
  public:
    explicit TLContentBase(QWidget* parent = nullptr);

    const QString& getType() const;
    void setType(const QString& text);

    // The program line to show in the editor.
    virtual void FillWith(const QString& line);
    // The program line the editor composed.
    virtual QString ToString();
    // Whether the line may be inserted / may replace the edited line; refused unless overridden.
    virtual bool CheckInsert();
    virtual bool CheckReplace();

  private:
    QString type;
};

}  // namespace venkit
