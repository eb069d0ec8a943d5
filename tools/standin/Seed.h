#pragma once

#include "Auth.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <memory>

namespace Velto::Standin {

class CueService;
class DictationService;
class IntegrationsService;
class NotesBook;
class NotesService;
class SendingService;
class UpdateFeedRoute;
class StandinServer;
class UploadService;
class WorkspaceService;

/// One account of the demo data set: its user record and what the service
/// holds for it. No two accounts share an id, a name or a note.
struct SeedAccount {
    QJsonObject user;
    /// The answer of GET /v1/workspaces/current.
    QJsonObject workspace;
    /// The items of GET /v1/notes, newest first.
    QJsonArray notes;
};

/// The demo accounts: Ada (demoUser(), signed in by default, a workspace
/// admin), Grace (a member), Charles (an owner, whose notes the notes
/// service seeds) and Alan (in no workspace); Katherine and three more
/// new accounts (a full name, no name, neither a name nor an e-mail
/// address) have not been through the first run.
QList<SeedAccount> seedAccounts();

/// What seed() installed, for routes added on top of it.
struct Seeded {
    std::shared_ptr<Accounts> accounts;
    /// Every account's notes; the notes routes answer from it.
    std::shared_ptr<NotesBook> notes;
    std::shared_ptr<NotesService> notesService;
    /// The dictation routes; the speech peer checks its tokens.
    std::shared_ptr<DictationService> dictation;
    /// Note creation and the upload listener (a child of the server).
    UploadService *uploads = nullptr;
    /// The workspaces of the seed accounts (usr_alan is in none).
    std::shared_ptr<WorkspaceService> workspaces;
    /// Spotter speaking up on its own; the chat keeps the cue routes alive
    /// through its hook only weakly.
    std::shared_ptr<CueService> cue;
    /// Catalogue, connections and Slack workspaces of every account.
    std::shared_ptr<IntegrationsService> integrations;
    /// The update feed, its download page and (once asked) its archives.
    std::shared_ptr<UpdateFeedRoute> updates;
    /// Sending notes to other apps, with Ada's earlier sends.
    std::shared_ptr<SendingService> sending;
};

/// Scripts a small, believable data set for running the app by hand: the
/// sign-in of every seed account (pick one with the sign-in page's
/// "account" parameter), and each account's workspace and notes, answered
/// by the bearer token's account (401 without a live token).
Seeded seed(StandinServer &server);

} // namespace Velto::Standin
