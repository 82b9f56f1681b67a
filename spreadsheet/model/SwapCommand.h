#pragma once

#include <QUndoCommand>
#include <QUndoStack>

#include <utility>

namespace spreadsheet {

// Pushes an edit that replaces `member`, a value of the model, with `value`: redo and undo
// swap it with the other value they keep, then call `changed`, which marks it edited and
// tells what changed.
template <typename Value, typename Changed>
void PushSwap(QUndoStack& stack, const QString& name, Value& member, Value value, Changed changed)
{
    class SwapCommand final : public QUndoCommand {
    public:
        SwapCommand(const QString& name, Value& member, Value other, Changed changed)
            : QUndoCommand(name), m_member(member), m_other(std::move(other)), m_changed(std::move(changed))
        {
        }
        void redo() override { swap(); }
        void undo() override { swap(); }

    private:
        void swap()
        {
            std::swap(m_member, m_other);
            m_changed();
        }

        Value& m_member;
        Value m_other;
        Changed m_changed;
    };
    stack.push(new SwapCommand(name, member, std::move(value), std::move(changed)));
}

} // namespace spreadsheet
