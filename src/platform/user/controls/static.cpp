// Static texts ("STATIC").
#include <QLabel>

#include "platform/user/controls.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

class StaticText : public Control {
public:
    using Control::Control;

    void TextChanged() override
    {
        if (auto* label = qobject_cast<QLabel*>(Widget()))
            label->setText(Shown());
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        auto* label = new QLabel(Shown(), parent);
        label->setTextFormat(Qt::PlainText);
        const DWORD type = style & SS_TYPEMASK;
        Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
        if (type == SS_CENTER)
            align = Qt::AlignTop | Qt::AlignHCenter;
        else if (type == SS_RIGHT)
            align = Qt::AlignTop | Qt::AlignRight;
        label->setAlignment(align);
        label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
        return label;
    }
    bool TakesFocus() const override { return false; }

private:
    // '&' marks a mnemonic and "&&" is one '&', unless the style says SS_NOPREFIX.
    QString Shown() const
    {
        const DWORD type = style & SS_TYPEMASK;
        const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        return wraps ? BreakablePaths(Unprefixed()) : Unprefixed();
    }
    QString Unprefixed() const
    {
        if (style & SS_NOPREFIX)
            return ToQString(text_);
        std::u16string shown;
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] == u'&') {
                if (i + 1 < text_.size() && text_[i + 1] == u'&')
                    shown += u'&';
                ++i;
                if (i < text_.size() && text_[i] != u'&')
                    shown += text_[i];
                continue;
            }
            shown += text_[i];
        }
        return ToQString(shown);
    }
};

} // namespace

std::unique_ptr<Window> MakeStatic(const CreateParams& params) { return std::make_unique<StaticText>(params); }

} // namespace user
