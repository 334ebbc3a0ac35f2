#pragma once

namespace tunvaro {

class Form1;
class DetailsLookup;
class PlaylistEditing;
class Transport;

// The candidates (ListA) and the "Set Group" inputs: adding one candidate or
// a group of them, by count or by minutes, to the playlist.
class Candidates {
public:
    Candidates(Form1 &form, DetailsLookup &details, PlaylistEditing &editing, Transport &transport);

    void ListA_Click();
    // Appends the selected candidate, or PendingEntry in single-file mode.
    void ListA_DblClick();
    void comAddG_Click();
    // Every key pressed in Quanti or Tempo, before it takes effect.
    void Quanti_KeyDown(int KeyCode, int Shift);
    void Tempo_KeyDown(int KeyCode, int Shift);

private:
    Form1 &m_form;
    DetailsLookup &m_details;
    PlaylistEditing &m_editing;
    Transport &m_transport;
};

} // namespace tunvaro
