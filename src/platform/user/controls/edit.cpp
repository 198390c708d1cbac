// Single-line edits ("EDIT"): horizontal scrolling, a text limit and the digits-only style.
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "platform/user/controls.h"
#include "platform/user/controls/controls_impl.h"

namespace user {
namespace {

// The device's default limit of a single-line edit.
constexpr int kDefaultLimit = 30000;

class Edit : public Control {
public:
    using Control::Control;

    std::u16string Text() const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(Widget()))
            return FromQString(line->text());
        return text_;
    }

    void TextChanged() override
    {
        if (auto* line = qobject_cast<QLineEdit*>(Widget())) {
            line->setText(ToQString(text_));
            line->setCursorPosition(0);
        }
    }

    LRESULT Proc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        auto* line = qobject_cast<QLineEdit*>(Widget());
        switch (message) {
        case EM_LIMITTEXT:
            if (line)
                line->setMaxLength(wParam == 0 ? kDefaultLimit
                                               : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF)));
            return 0;
        case EM_GETLIMITTEXT:
            return line ? line->maxLength() : kDefaultLimit;
        case EM_SETSEL:
            if (line) {
                const int length = static_cast<int>(line->text().size());
                int from = static_cast<int>(wParam);
                int to = static_cast<int>(lParam);
                if (from < 0) {
                    line->deselect();
                    return 0;
                }
                if (to < 0 || to > length)
                    to = length;
                from = std::min(from, length);
                line->setSelection(from, to - from);
            }
            return 0;
        case EM_GETSEL: {
            const int from =
                line && line->hasSelectedText() ? line->selectionStart() : (line ? line->cursorPosition() : 0);
            const int to =
                line && line->hasSelectedText() ? from + static_cast<int>(line->selectedText().size()) : from;
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(from);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(to);
            return MAKELPARAM(from, to);
        }
        default:
            return DefaultProc(message, wParam, lParam);
        }
    }

protected:
    QWidget* MakeWidget(QWidget* parent) override
    {
        auto* line = new QLineEdit(parent);
        const QSignalBlocker quiet(line);
        line->setMaxLength(kDefaultLimit);
        line->setFrame((style & WS_BORDER) || (exStyle & WS_EX_CLIENTEDGE));
        line->setReadOnly(style & ES_READONLY);
        if (style & ES_NUMBER)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        if (style & ES_CENTER)
            line->setAlignment(Qt::AlignCenter);
        else if (style & ES_RIGHT)
            line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->setText(ToQString(text_));
        line->setCursorPosition(0);
        QObject::connect(line, &QLineEdit::textChanged, line, WhileLive(this, [this] {
            Guarded("an edit notification", [&] {
                NotifyCommand(EN_UPDATE);
                NotifyCommand(EN_CHANGE);
                return 0;
            });
        }));
        return line;
    }
};

} // namespace

std::unique_ptr<Window> MakeEdit(const CreateParams& params) { return std::make_unique<Edit>(params); }

} // namespace user
