// A comment asked for a move outside every variant is refused with one and
// the same text, whether the menu command or the move's own menu asks.
#include "gui/collection_texts.h"
#include "gui/window_fixture.h"
#include "problems/program_options.h"

namespace {

using CommentRefusal = Window;

TEST_F(CommentRefusal, TheCommandAndTheMovesMenuSayTheSame) {
    Load("1 #2\n{Morphy}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n");
    LeaveSetup();
    window->PlayUserMove(SquareOf(0, 0), SquareOf(0, 5));  // a1-a6: no variant holds it
    for (int language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        ProgramOptions().LanguageId = language;
        const std::string refused = SelectLanguageText(texts::CommentRefused, language);
        port->m_vShown.clear();
        window->RunCommand(176);
        window->ShowCommentMenu(0, QPoint(0, 0));
        ASSERT_EQ(port->m_vShown.size(), 2u);
        EXPECT_EQ(port->m_vShown[0].m_sText.toStdString(), refused);
        EXPECT_EQ(port->m_vShown[1].m_sText.toStdString(), refused);
    }
    ProgramOptions().LanguageId = 1;
}

}  // namespace
