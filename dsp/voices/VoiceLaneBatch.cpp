#include "dsp/voices/VoiceLaneBatch.h"

namespace VDSP
{
bool VoiceLaneBatch::Add (void* node, const SongInfo* info, RunFn run, AloneFn alone, MatchFn match, int width)
{
    if (m_count >= kMaxEntries || node == nullptr || info == nullptr || run == nullptr || alone == nullptr
        || match == nullptr || width < 1)
        return false;
    m_entries[m_count] = Entry { node, info };
    m_runs[m_count] = run;
    m_alones[m_count] = alone;
    m_matches[m_count] = match;
    m_widths[m_count] = width;
    ++m_count;
    return true;
}

void VoiceLaneBatch::Run()
{
    bool taken[kMaxEntries] = {};
    Entry group[kMaxEntries];
    for (int i = 0; i < m_count; ++i)
    {
        if (taken[i])
            continue;
        int n = 0;
        group[n++] = m_entries[i];
        taken[i] = true;
        for (int j = i + 1; j < m_count && n < m_widths[i]; ++j)
            if (! taken[j] && m_runs[j] == m_runs[i] && m_matches[i] (*m_entries[i].info, *m_entries[j].info))
            {
                group[n++] = m_entries[j];
                taken[j] = true;
            }
        if (n == 1)
            m_alones[i](group[0]);
        else
            m_runs[i](group, n);
    }
    m_count = 0;
}
} // namespace VDSP
