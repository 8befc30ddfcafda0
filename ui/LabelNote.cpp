/*
 * Keeps a second label inside the first and places it afresh at each Show, measured from the text
 * the label has then.
 */
#include "LabelNote.h"

#include <QLabel>

void LabelNote::Attach(QLabel& label) {
  m_label = &label;
  m_note = new QLabel(&label);
  m_note->setTextFormat(Qt::PlainText);
  m_note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_note->hide();
}

void LabelNote::Show(const QString& words) {
  if (!m_label || !m_note) return;
  m_note->setText(words);
  if (words.isEmpty()) {
    m_note->hide();
    return;
  }
  // A later change of the label's text, font or size moves nothing until the next Show.
  const int left = m_label->fontMetrics().horizontalAdvance(m_label->text() + QChar(0x3000));
  m_note->setGeometry(left, 0, m_label->width() - left, m_label->height());
  m_note->show();
}

bool LabelNote::IsShown() const {
  return m_note && !m_note->isHidden();
}
