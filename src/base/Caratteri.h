#pragma once

// The windows and the printed pages name Windows fonts (Verdana, Tahoma, Arial, Courier New). Where they are
// missing, Qt is told which installed fonts stand in for them. Call once after the application object
// exists; later calls do nothing.
void sostituisciCaratteri();
