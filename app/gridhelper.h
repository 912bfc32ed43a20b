#pragma once

class QTableView;

namespace corvanta::app {

// Makes a grid over an edit cache or a grid view read-only with whole-row selection and applies
// the columns' display defaults: keys (labels "FK_…", "…_ID"), texts labelled "*", hidden
// fields and width-0 fields get no column; names and codes are bold, descriptions italic.
void ConfigureGrid(QTableView &grid);

}
