/*
 * Test helper that inserts rows into the site tables through a TestDatabase, one method per table,
 * with ids chosen by the caller so rows can refer to each other. A project's home page is a page
 * inserted later, so project() queues the pair and finish() writes it. finish() must run after the
 * pages exist and before the project is loaded. Values are bound as named parameters through
 * row().
 */
#pragma once

#include "common/testdb.h"

#include <QVariant>

namespace corvanta::test {

// Builds the named-parameter map for db.exec. A repeated key keeps its last value, because insert
// replaces.
inline QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    QVariantMap map;
    for (const auto &[key, value] : values)
        map.insert(key, value);
    return map;
}

// Writes the rows of test projects: one call per row, ids chosen by the test.
class ProjectRows
{
public:
    // Only the reference is kept, so the database must outlive this object.
    explicit ProjectRows(TestDatabase &database) : db(database) {}

    // The default empty homePage is queued as well, so finish() writes a null home page for it.
    void project(int id, const QString &name, QVariant homePage = {}, const QString &remoteRoot = "https://example.org/")
    {
        db.exec("insert into cms_project (project_id, project_name, remote_root) values (:id, :name, :root)",
                row({{"id", id}, {"name", name}, {"root", remoteRoot}}));
        pendingHomePages << qMakePair(id, homePage);
    }
    // Every page gets the fixed title 'Title' unless a test updates it.
    void page(int id, int projectId, const QString &name, const QString &body = {}, const QString &headTags = {})
    {
        db.exec("insert into cms_page (page_id, fk_project_id, page_name, page_title, page_body, page_headtags) "
                "values (:id, :p, :name, 'Title', :body, :tags)",
                row({{"id", id}, {"p", projectId}, {"name", name}, {"body", body}, {"tags", headTags}}));
    }
    // The collection's name is its code. A null sortDesc is stored as 0, and any other value, such
    // as 2, is stored as given.
    void collection(int id, int projectId, const QString &code, int sortBy, QVariant sortDesc, QVariant page = {})
    {
        db.exec("insert into cms_collection (collection_id, fk_project_id, collection_name, collection_code, "
                "fk_page_id, collection_sortby, collection_sortdesc) values (:id, :p, :code, :code, :page, :by, 0)",
                row({{"id", id}, {"p", projectId}, {"code", code}, {"page", page}, {"by", sortBy}}));
        // A value the editors never write (null, 2) must read as ascending; set it past them.
        db.exec("update cms_collection set collection_sortdesc = :d where collection_id = :id",
                row({{"id", id}, {"d", sortDesc.isNull() ? QVariant(0) : sortDesc}}));
    }
    // Defaults fill every text column: a url built from the name, an RTF group around the name as
    // text, and the fixed abstract 'abstract'. An empty when leaves the date null.
    void item(int id, int projectId, const QString &name, QVariant when = {}, const QString &file = {})
    {
        db.exec("insert into cms_data (data_id, fk_project_id, data_name, data_datetime, data_url, data_file, "
                "data_text, data_abstract) values (:id, :p, :name, :when, :url, :file, :text, 'abstract')",
                row({{"id", id}, {"p", projectId}, {"name", name}, {"when", when},
                     {"url", "https://example.org/" + name}, {"file", file}, {"text", "{\\rtf1 " + name + "}"}}));
    }
    // A null sequence is written when none is given.
    void member(int collectionId, int itemId, QVariant sequence = {})
    {
        db.exec("insert into cms_collection_data (fk_collection_id, fk_data_id, data_sequence) values (:c, :d, :s)",
                row({{"c", collectionId}, {"d", itemId}, {"s", sequence}}));
    }
    // The body starts as 'B' until a test replaces it.
    void templ(int id, int projectId, const QString &name)
    {
        db.exec("insert into cms_template (template_id, fk_project_id, template_name, template_body) values (:id, :p, :n, 'B')",
                row({{"id", id}, {"p", projectId}, {"n", name}}));
    }
    void show(int collectionId, int templateId)
    {
        db.exec("insert into cms_collection_template (fk_collection_id, fk_template_id) values (:c, :t)",
                row({{"c", collectionId}, {"t", templateId}}));
    }
    // Links a master item in one collection to a detail item in another, ordered by sequence.
    void link(int mc, int md, int dc, int dd, int sequence)
    {
        db.exec("insert into cms_data_data (fk_collection_id_master, fk_data_id_master, fk_collection_id_detail, "
                "fk_data_id_detail, data_sequence) values (:mc, :md, :dc, :dd, :s)",
                row({{"mc", mc}, {"md", md}, {"dc", dc}, {"dd", dd}, {"s", sequence}}));
    }

    void snippet(int id, int projectId, const QString &name, const QString &text)
    {
        db.exec("insert into cms_snippet (snippet_id, fk_project_id, snippet_name, snippet_text) values (:id, :p, :n, :t)",
                row({{"id", id}, {"p", projectId}, {"n", name}, {"t", text}}));
    }
    // Sets the home pages named with the projects, once their pages exist.
    void finish()
    {
        // std::as_const keeps the Qt list from detaching while it is iterated.
        for (const auto &[id, homePage] : std::as_const(pendingHomePages))
            db.exec("update cms_project set fk_page_id = :page where project_id = :id", row({{"id", id}, {"page", homePage}}));
        // Clearing the queue stops a later build from rewriting home pages already set.
        pendingHomePages.clear();
    }

    TestDatabase &db;
    // Project id with its home page id, held until finish().
    QList<QPair<int, QVariant>> pendingHomePages;
};

}
