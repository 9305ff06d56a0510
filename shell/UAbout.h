#pragma once
// TAboutBox: the "About" dialog of the view in use, with the installed
// version, the current session's user and the host firm's web site.

#include <QDialog>

class QLabel;

// The host firm's web address (machine-wide setting "HostWebSite" under
// "Software\Quorvel\Settings"); empty when not set.
QString HostWebAddress();

class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    // orders: the Orders view's box ("Purchasing"), else the Inventory view's.
    explicit TAboutBox(bool orders, QWidget* parent = nullptr);

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* CurrentUser = nullptr;
    QLabel* WebLink = nullptr;

private:
    // Opens the users list modally.
    void UserInfoClick();
};
