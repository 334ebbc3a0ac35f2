#pragma once

namespace tunvaro {

class Form1;
class PlaylistEditing;
class Transport;

// Saving the playlist to a ".plt" file and opening one, replacing or
// extending the playlist and restarting at the song last played.
class PlaylistFile {
public:
    PlaylistFile(Form1 &form, PlaylistEditing &editing, Transport &transport);

    void mSavePlistok_Click();
    void mSavePlist_Click();
    void mOpenPlist_Click();

private:
    Form1 &m_form;
    PlaylistEditing &m_editing;
    Transport &m_transport;
};

} // namespace tunvaro
