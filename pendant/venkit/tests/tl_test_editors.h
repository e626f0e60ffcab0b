#pragma once
// Plugin editors for the registration and wrapper tests.

#include <QString>

#include "venkit/tlcontentbase.h"

namespace venkit_test {

// Remembers what it was filled with and answers as configured.
class RecordingEditor : public venkit::TLContentBase {
  public:
    explicit RecordingEditor(const QString& line = QString(), bool insert = true,
                             bool replace = true)
        : line(line), insert(insert), replace(replace) {}

    void FillWith(const QString& text) override { filled = text; }
    QString ToString() override { return line; }
    bool CheckInsert() override { return insert; }
    bool CheckReplace() override { return replace; }

    QString filled;
    QString line;
    bool insert;
    bool replace;
};

// Overrides only the insert check, as an editor may.
class InsertOnlyEditor : public venkit::TLContentBase {
  public:
    bool CheckInsert() override { return true; }
};

}  // namespace venkit_test
