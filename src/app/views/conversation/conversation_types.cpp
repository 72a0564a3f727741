#include "app/views/conversation/conversation_types.h"

#include <QtQml/QQmlEngine>

#include "app/presenters/conversation/composer_presenter.h"
#include "app/presenters/conversation/home_presenter.h"
#include "app/presenters/conversation/market_row_text.h"
#include "app/presenters/report/report_frame.h"
#include "app/presenters/report/report_pieces.h"
#include "app/presenters/conversation/thread_presenter.h"
#include "app/views/conversation/composer_clipboard.h"

namespace ondrika {

void registerConversationTypes() {
    qmlRegisterType<HomePresenter>("Ondrika.State", 1, 0, "HomePresenter");
    qmlRegisterType<ComposerPresenter>("Ondrika.State", 1, 0, "ComposerPresenter");
    qmlRegisterType<ThreadPresenter>("Ondrika.State", 1, 0, "ThreadPresenter");
    qmlRegisterSingletonType<ConversationText>("Ondrika.State", 1, 0, "ConversationText",
                                               [](QQmlEngine*, QJSEngine*) -> QObject* { return new ConversationText; });
    qmlRegisterSingletonType<ComposerClipboard>("Ondrika.State", 1, 0, "ComposerClipboard",
                                                [](QQmlEngine*, QJSEngine*) -> QObject* { return new ComposerClipboard; });
    qmlRegisterType<ReportFrame>("Ondrika.State", 1, 0, "ReportFrame");
    qmlRegisterSingletonType<ReportPieces>("Ondrika.State", 1, 0, "ReportPieces",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new ReportPieces; });
}

}  // namespace ondrika
