#include "ControlFactory.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "ReportListView.h"
#include "Resources.h"

namespace kit {

namespace {

constexpr int kIconSize = 32;

// A static text shows "&&" as "&" and takes a single "&" as a mnemonic mark,
// which a label without a buddy has no use for.
QString StaticText(const ControlTemplate& control) {
  QString text = QString::fromUtf8(control.text);
  if (control.style & kNoPrefix) return text;
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // The mark is skipped before the append, so the character after it is taken as it is: "A&&B"
    // gives "A&B" and "&Name" gives "Name". An ampersand at the very end has nothing to mark and
    // stays.
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

QWidget* MakePushButton(const ControlTemplate& control, QWidget* parent) {
  auto* button =
      new QPushButton(control.style & kBitmap ? QString() : QString::fromUtf8(control.text), parent);
  // Enter presses the window's default button only, never the focused one.
  button->setAutoDefault(false);
  button->setDefault(control.style & kDefault);
  return button;
}

QWidget* MakeStaticText(const ControlTemplate& control, QWidget* parent) {
  auto* label = new QLabel(StaticText(control), parent);
  // Left to itself, QLabel guesses the format and would render text that looks like HTML as
  // markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QWidget* MakeStaticIcon(const ControlTemplate& control, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(LoadIconResource(control.resourceId).pixmap(kIconSize, kIconSize));
  return label;
}

QWidget* MakeReportList(const ControlTemplate& control, QWidget* parent) {
  auto* view = new ReportListView(parent);
  view->setSortingEnabled(false);
  view->setSelectionMode(control.style & kSingleSel ? QAbstractItemView::SingleSelection
                                                    : QAbstractItemView::ExtendedSelection);
  view->setWordWrap(!(control.style & kNoLabelWrap));
  view->setTextElideMode(Qt::ElideRight);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Keeps the last column at its own width instead of stretching it over the remaining space.
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setSectionsMovable(false);
  view->horizontalHeader()->setSectionsClickable(!(control.style & kNoSortHeader));
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (!(control.style & kBorder)) view->setFrameShape(QFrame::NoFrame);
  return view;
}

QWidget* MakeProgressBar(const ControlTemplate&, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  // The bar's value is a percentage, starting empty.
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QWidget* MakeWidget(const ControlTemplate& control, QWidget* parent) {
  switch (control.kind) {
    case ControlKind::kPushButton:
      return MakePushButton(control, parent);
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(QString::fromUtf8(control.text), parent);
      edit->setFrame(control.style & kBorder);
      return edit;
    }
    case ControlKind::kStaticText:
      return MakeStaticText(control, parent);
    case ControlKind::kStaticIcon:
      return MakeStaticIcon(control, parent);
    case ControlKind::kGroupBox:
      return new QGroupBox(QString::fromUtf8(control.text), parent);
    case ControlKind::kAutoRadio: {
      // The template's group (below) decides which buttons exclude each
      // other, whatever this flag says; the flag is what makes the button
      // speak as a radio button to screen readers, not as a check box.
      auto* radio = new QRadioButton(QString::fromUtf8(control.text), parent);
      radio->setAutoExclusive(true);
      return radio;
    }
    case ControlKind::kAutoCheckBox:
      return new QCheckBox(QString::fromUtf8(control.text), parent);
    case ControlKind::kListReport:
      return MakeReportList(control, parent);
    case ControlKind::kProgressBar:
      return MakeProgressBar(control, parent);
  }
  // Reached only by a value outside the enumeration, since every kind returns above; callers thus
  // never get null.
  return new QWidget(parent);
}

bool TakesFocus(ControlKind kind) {
  return kind != ControlKind::kStaticText && kind != ControlKind::kStaticIcon &&
         kind != ControlKind::kGroupBox && kind != ControlKind::kProgressBar;
}

// A group with a tab stop is one stop, on its checked button as on the
// design's platform: Tab lands there, the arrows move within the group.
void TabStopFollowsCheck(QButtonGroup* group) {
  QObject::connect(group, &QButtonGroup::buttonToggled, group,
                   [group](QAbstractButton* button, bool checked) {
                     if (!checked) return;
                     for (QAbstractButton* each : group->buttons())
                       each->setFocusPolicy(each == button ? Qt::StrongFocus : Qt::ClickFocus);
                   });
}

}  // namespace

std::vector<BuiltControl> BuildControls(const DialogTemplate& dialog, QWidget* clientArea,
                                        const DialogBaseUnits& units) {
  std::vector<BuiltControl> built;
  QButtonGroup* radioGroup = nullptr;
  QWidget* previousFocusable = nullptr;
  for (const ControlTemplate& control : dialog.controls) {
    QWidget* widget = MakeWidget(control, clientArea);
    QRect rect = units.MapRect(control.x, control.y, control.cx, control.cy);
    // An icon control takes the icon's own size, as on the platform.
    if (control.kind == ControlKind::kStaticIcon) rect.setSize(QSize(kIconSize, kIconSize));
    widget->setGeometry(rect);
    widget->setEnabled(!(control.style & kDisabled));

    if (control.style & kGroup) radioGroup = nullptr;
    if (control.kind == ControlKind::kAutoRadio) {
      if (radioGroup == nullptr) radioGroup = new QButtonGroup(clientArea);
      if (control.style & kTabStop) TabStopFollowsCheck(radioGroup);
      radioGroup->addButton(static_cast<QRadioButton*>(widget));
    }

    if (TakesFocus(control.kind)) {
      widget->setFocusPolicy(control.style & kTabStop ? Qt::StrongFocus : Qt::ClickFocus);
      if (previousFocusable != nullptr) QWidget::setTabOrder(previousFocusable, widget);
      previousFocusable = widget;
    } else {
      widget->setFocusPolicy(Qt::NoFocus);
    }
    built.push_back(BuiltControl{&control, widget});
  }
  return built;
}

}  // namespace kit
