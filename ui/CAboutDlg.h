// The about window, run modally from Help > About and from the main window's
// context menu: the icon, the program's name and version, the maker, and the
// banner button that hands the home page to the shell. It owns the banner
// picture from initialisation until the window is destroyed. UI thread.
#pragma once

#include "CBitmap.h"
#include "CDialog.h"

class CAboutDlg : public CDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

  // The banner picture; empty before initialisation and once destroyed.
  const CBitmap& Banner() const { return m_banner; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

  void OnBanner();

 private:
  CBitmap m_banner;
};
