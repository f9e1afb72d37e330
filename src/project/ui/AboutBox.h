#pragma once
#include <QWidget>

class QLabel;

namespace velk {

// frmAbout: the About box. Its own window; it closes as soon as it loses the focus.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // Fills the help block.
    void Form_Load();
    void cmdOKabout_Click();
    // Hidden and closed.
    void Form_Deactivate();

protected:
    void changeEvent(QEvent* event) override;

private:
    QLabel* lblBremo_ = nullptr;
};

}  // namespace velk
