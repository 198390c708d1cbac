// Push buttons and check boxes ("BUTTON").
#include <QCheckBox>
#include <QPushButton>

#include "platform/user/controls.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

class Button : public Control {
public:
    using Control::Control;

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case BM_GETCHECK:
            return box_ && box_->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Setting the state is not a click: no notification.
            if (box_) {
                const QSignalBlocker quiet(box_);
                box_->setChecked(wParam == BST_CHECKED);
            }
            return 0;
        case BM_CLICK:
            if (QAbstractButton* b = button())
                b->click();
            return 0;
        default:
            return DefaultProc(message, wParam, lParam);
        }
    }

    void TextChanged() override
    {
        if (QAbstractButton* b = button())
            b->setText(ToQString(text_));
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        const DWORD type = style & BS_TYPEMASK;
        QAbstractButton* made = nullptr;
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) {
            box_ = new QCheckBox(ToQString(text_), parent);
            made = box_;
        } else {
            auto* push = new QPushButton(ToQString(text_), parent);
            push->setAutoDefault(false);
            made = push;
        }
        const bool automatic = type != BS_CHECKBOX;
        QObject::connect(made, &QAbstractButton::clicked, made, WhileLive(this, [this, automatic](bool checked) {
            Guarded("a button notification", [&] {
                // A plain check box leaves its state to its owner.
                if (box_ && !automatic) {
                    const QSignalBlocker quiet(box_);
                    box_->setChecked(!checked);
                }
                NotifyCommand(BN_CLICKED);
                return 0;
            });
        }));
        return made;
    }

private:
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(Widget()); }
    QCheckBox* box_ = nullptr;
};

} // namespace

std::unique_ptr<Window> MakeButton(const CreateParams& params) { return std::make_unique<Button>(params); }

} // namespace user
