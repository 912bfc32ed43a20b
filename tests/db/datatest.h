/*
 * Shared by the data module tests: a recorder that stands in for the module's user-facing
 * callbacks, a helper that inserts one small project, and a fixture that loads that project with
 * the recorder attached. The fixture's SetUp fills the rows, moves the id generator, hooks in the
 * recorder, then selects and opens project 1, so each test starts with the caches on that project.
 */
#pragma once

#include "common/testdb.h"
#include "db/corvantadm.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace corvanta::test {

// Answers the data module's messages and questions and records them.
class RecordedMessages : public db::IDataMessages
{
public:
    // One entry per call, in call order. Focus entries read CacheName.FIELD and moves read from ->
    // to, because tests compare them as text.
    QStringList shown, focus, moves, alerts;
    // What ConfirmMoveOutputFolder answers. A test sets it to false to decline a folder move.
    bool moveAnswer = true;

    void clear()
    {
        shown.clear();
        focus.clear();
        moves.clear();
        alerts.clear();
    }
    void ShowMessage(const QString &text) override { shown << text; }
    void FocusField(db::TEditCache &cache, const QString &field) override { focus << cache.Name() + u'.' + field; }
    bool ConfirmMoveOutputFolder(const QString &from, const QString &to) override
    {
        moves << from + QStringLiteral(" -> ") + to;
        return moveAnswer;
    }
    void ShowAlert(const QString &message, const QString &header) override { alerts << header + ": " + message; }
};

// A project with one row of every kind: project 1 (home page 2), page 2, collection 3 (home
// page 2) with items 4 and 7, template 5 shown by 3, snippet 6.
inline void FillProject(TestDatabase &db)
{
    db.exec("insert into cms_project (project_id, project_name) values (1, 'P')");
    db.exec("insert into cms_page (page_id, fk_project_id, page_name) values (2, 1, 'index.html')");
    // The project's home page can only be set once page 2 exists, since the page needs its project
    // first.
    db.exec("update cms_project set fk_page_id = 2 where project_id = 1");
    db.exec("insert into cms_collection (collection_id, fk_project_id, collection_name, collection_code, "
            "fk_page_id, collection_sortby, collection_sortdesc) values (3, 1, 'News', 'NEWS', 2, 0, 0)");
    db.exec("insert into cms_data (data_id, fk_project_id, data_name) values (4, 1, 'A')");
    db.exec("insert into cms_data (data_id, fk_project_id, data_name) values (7, 1, 'B')");
    db.exec("insert into cms_template (template_id, fk_project_id, template_name) values (5, 1, 'Full')");
    db.exec("insert into cms_snippet (snippet_id, fk_project_id, snippet_name) values (6, 1, 'HEADER')");
    db.exec("insert into cms_collection_data (fk_collection_id, fk_data_id) values (3, 4)");
    db.exec("insert into cms_collection_data (fk_collection_id, fk_data_id) values (3, 7)");
    db.exec("insert into cms_collection_template (fk_collection_id, fk_template_id) values (3, 5)");
}

// The project of FillProject, current and open in the caches. New ids start at 100.
class DataModuleTest : public ::testing::Test
{
protected:
    static constexpr int projectId = 1, pageId = 2, collectionId = 3, itemId = 4, templateId = 5, snippetId = 6,
                         secondItemId = 7;

    void SetUp() override
    {
        FillProject(db);
        // Keeps new keys clear of the fixed ids 1 to 7 used above.
        db.exec("alter sequence GEN_CMS_ID restart with 99");
        // Attached before the project is selected and opened, so messages from those steps reach
        // the recorder too.
        dm().SetMessages(&messages);
        dm().SelectProject(projectId);
        dm().OpenProject(projectId);
    }

    db::TDataMod &dm() { return db.dm(); }

    TestDatabase db;
    RecordedMessages messages;
};

}

using corvanta::test::DataModuleTest;
