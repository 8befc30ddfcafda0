// A few words beside a label's text, in the rest of the label's area: a label
// of their own, child of the label, from a full-width space after its text,
// breaking their lines where the words do ("\n"). The label's text stays what
// it was, for whoever reads it; screen readers take the words from the
// label's description, which the caller sets. UI thread.
#pragma once

#include <QPointer>
#include <QString>

class QLabel;

class LabelNote {
 public:
  // Once the label exists; the note goes with it.
  void Attach(QLabel& label);
  // Shows words after the label's text as it is now; empty words hide the note.
  void Show(const QString& words);
  bool IsShown() const;

 private:
  QPointer<QLabel> m_label;
  QPointer<QLabel> m_note;
};
